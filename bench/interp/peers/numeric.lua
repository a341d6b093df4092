s = 0.0
for i = 1, @N@ do
  s = s + i * 2
end
print(s)
