local sub = string.sub
local a = "abcdefghij"
local b
for i = 1, @N@ do
  a = a .. "x"
  b = sub(a, 1, 10)
  a = sub(b, 2, 10)
end
print(a)
