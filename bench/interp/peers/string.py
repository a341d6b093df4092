a = "abcdefghij"
for i in range(1, @N@ + 1):
    a = a + "x"
    b = a[:10]
    a = b[1:10]
print(a)
