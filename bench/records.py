# Records with routines, the stand-in for classes: 100 bodies move in a box
# for 4,000 steps through methods of their record types; records also pass
# by value (vsum works on its own copy) and by var (the swap).
COUNT, STEPS = 100, 4000


class Vec:
    __slots__ = ("x", "y")

    def __init__(self, x, y):
        self.x = x
        self.y = y

    def add(self, v):
        self.x += v.x
        self.y += v.y

    def dot(self, v):
        return self.x * v.x + self.y * v.y


class Body:
    __slots__ = ("pos", "vel", "bounces")

    def __init__(self, pos, vel):
        self.pos = pos
        self.vel = vel
        self.bounces = 0

    def advance(self):
        pos, vel = self.pos, self.vel
        pos.add(vel)
        if pos.x < 0 or pos.x > 1000:
            vel.x = -vel.x
            self.bounces += 1
        if pos.y < 0 or pos.y > 1000:
            vel.y = -vel.y
            self.bounces += 1


def vsum(a, b):
    a = Vec(a.x, a.y)  # a record passed by value is the callee's copy
    a.add(b)
    return a


def main():
    bodies = [Body(Vec(i * 7 % 1000, i * 13 % 1000), Vec(i % 7 + 1, i % 5 + 2))
              for i in range(COUNT)]
    center = Vec(0, 0)
    energy = 0
    for tick in range(1, STEPS + 1):
        for b in bodies:
            b.advance()
        for b in bodies:
            center = vsum(center, b.pos)
        if tick % 2 == 0:
            bodies[0].vel, bodies[COUNT - 1].vel = bodies[COUNT - 1].vel, bodies[0].vel
        v = bodies[tick % COUNT].vel
        energy += v.dot(v)
    bounces = sum(b.bounces for b in bodies)
    print(center.x, center.y, bounces, energy)


main()
