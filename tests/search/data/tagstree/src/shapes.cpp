/*
 * Fixture source holding Area and Helper for the tags tests.
 */
#include "shapes.h"
double Area(const Shape& shape)
{
    return shape.Area();
}
static int Helper(int value) { return value * 2; }
