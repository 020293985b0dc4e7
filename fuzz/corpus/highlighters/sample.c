/*
 * Seed C text for highlighter fuzzing, packing escaped quotes, a continued line comment, raw
 * strings, literal suffixes and an #if 0 block.
 */
#include <stdio.h>
#define SQUARE(x) ((x) * (x)) /* a macro */
// line comment \
   continued
static const char* names[] = {"a\"b", "c\\", 'x', L"wide", u8"utf"};
int main(int argc, char** argv) {
    unsigned long long n = 0x1FULL + 017 + 1e-3f + 'a';
    R"delim(raw "string" here)delim";
    for (int i = 0; i < argc; ++i) printf("%s\n", argv[i]);
#if 0
    disabled();
#endif
    return n ? 0 : 1;
}
