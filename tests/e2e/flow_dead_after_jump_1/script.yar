IfEq, a, 1, Jump, other
Say, then
Jump, join
Say, never
other:
Say, else
join:
Say, end
