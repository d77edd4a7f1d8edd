; pattern: a one-operand skip test used as continue
next:
Say, next item
IfGe, item, 10, Jump, done
IfNoFile, item.txt, Jump, next
Say, processing item
Jump, next
done:
Say, all items done
