s = 0.0
def count():
    global s
    s = s + 1
for i in range(1, @N@ + 1):
    count()
print(s)
