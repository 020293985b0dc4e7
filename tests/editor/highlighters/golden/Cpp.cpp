#include <vector>
#include "config.h"   // local header
#define SQUARE(x) ((x) * \
                   (x))
#if defined(_WIN32) && !defined(NDEBUG) /* windows
   debug build */
#  pragma warning(disable: 4996)
#endif

/* A block comment
   over two lines */ int after_comment = 0;

// A line comment continued \
   on the next line
namespace demo {

template <typename T>
class Counter final : public Base<T> {
public:
    explicit Counter(int start = 0) noexcept : FCount(start) {}
    unsigned long Next() { return ++FCount; }
private:
    long FCount;
};

const char* text = "tab\t quote\" end";
const char* joined = "first part \
second part";
const wchar_t* wide = L"wide";
const char* utf8 = u8"utf-8 \u00e9";
char c = 'x', escaped = '\'', nl = '\n';
auto raw = R"sql(SELECT "a" FROM t
WHERE b = ')';
)sql";
auto rawEmpty = R"(one line)";
int decimal = 42, octal = 0755, hex = 0xFFu, binary = 0b1010, big = 1'000'000;
double f1 = 3.14, f2 = 1e-9, f3 = .5f, f4 = 0x1.8p3;
int bad = a @ b ` c;

void Spin()
{
    asm {
        mov eax, 1 // count
        nop
    }
    __asm int 3
    asm volatile("pause");
}

} // namespace demo
