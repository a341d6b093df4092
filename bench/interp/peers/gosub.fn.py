def main():
    box = [0.0]
    def count():
        box[0] = box[0] + 1
    for i in range(1, @N@ + 1):
        count()
    print(box[0])
main()
