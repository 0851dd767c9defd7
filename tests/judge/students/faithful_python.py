#!/usr/bin/python3
# A student's queue program in Python, written from the exercise's text
# alone. It reads the whole session, then answers it.
import sys

data = sys.stdin.buffer.read()
at = 0
out = []
queue = [0] * 5
front = rear = 0
choice = 0


def read_number():
    """scanf("%d"): skips white space; (value, 1), (None, 0) or (None, -1) at the end."""
    global at
    while at < len(data) and data[at] in b" \t\n\v\f\r":
        at += 1
    if at == len(data):
        return None, -1
    start = at
    if data[at] in b"+-":
        at += 1
    digits = at
    while at < len(data) and 48 <= data[at] <= 57:
        at += 1
    if at == digits:
        return None, 0  # a sign, if any, stays consumed
    return int(data[start:at]), 1


while True:
    out.append("epilogh 0-6:")
    value, got = read_number()
    if got < 0:
        break
    if got == 0:
        out.append("not integer input i=%d\n" % choice)
        choice = 1
    else:
        choice = value
    at = min(at + 1, len(data))  # the character after it, whatever it is
    if choice == 0:
        front = rear = 0
        out.append("... klhsh DhmiourgiaOura\n")
    elif choice == 1:
        out.append("... kenh\n" if front == rear else "....Mh kenh\n")
    elif choice == 2:
        out.append("... gemath\n" if front == (rear + 1) % 5 else "... Mh gemath\n")
    elif choice == 3:
        out.append("Read input:")
        value, got = read_number()
        if got != 1:
            out.append("no input is read\n")
            continue
        if front == (rear + 1) % 5:
            out.append("%d... oura gemath, den eishx9ei to%d\n" % (value, value))
        else:
            queue[rear] = value
            rear = (rear + 1) % 5
            out.append("%d... eishx9ei to%d\n" % (value, value))
    elif choice == 4:
        if front == rear:
            out.append("... oura kenh\n")
        else:
            out.append("%d\n" % queue[front])
            front = (front + 1) % 5
    elif choice == 5:
        if front != rear:
            i = front
            while True:
                out.append("%d-" % queue[i])
                i = (i + 1) % 5
                if i == rear:
                    break
            out.append("\n")
    elif choice == 6:
        out.append("".join("%d-" % v for v in queue) + "\n")
    else:
        break
sys.stdout.write("".join(out))
