/*
 * Fixture header with Point, Shape and Area for the tags tests.
 */
#pragma once
struct Point { int x; int y; };
class Shape {
public:
    virtual double Area() const = 0;
};
double Area(const Shape& shape);
