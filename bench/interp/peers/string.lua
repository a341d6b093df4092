a = "abcdefghij"
for i = 1, @N@ do
  a = a .. "x"
  b = string.sub(a, 1, 10)
  a = string.sub(b, 2, 10)
end
print(a)
