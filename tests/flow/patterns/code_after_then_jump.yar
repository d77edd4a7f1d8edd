; pattern: code after the jump that ends a then-branch
IfEq, answer, yes, Jump, accepted
Say, declined
Jump, finish
Say, never shown
accepted:
Say, accepted
finish:
Say, finish
