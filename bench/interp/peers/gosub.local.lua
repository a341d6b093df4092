local s = 0.0
local function count()
  s = s + 1
end
for i = 1, @N@ do
  count()
end
print(s)
