/*
 * Highlights x86 assembly one line at a time. TokenizeLine splits a line into tokens using the
 * attributes that the constructor registers, and returns a state that the next line's call
 * receives. The state is 0 except inside a COMMENT block, where it also carries the block's
 * delimiter, so the following line first skips comment text up to that delimiter. Each word is
 * looked up in FKeywords, which the constructor fills once with instructions, directives and
 * registers. The tag found decides between reserved word and identifier, and the COMMENT tag makes
 * the next non-blank byte the block's delimiter. Clone builds a fresh highlighter, with the
 * keywords already filled, and hands it this one through Assign.
 */
#include "Synasmsyn.h"

namespace {

// Line state: 0, or inside a COMMENT block: 1 plus the block's delimiter
// byte in bits 8-15.
constexpr TSynRangeState CommentBlock = 1;

// The tag stored with each keyword. Find yields 0 for a word not in the table, and TokenizeLine
// shows such a word as an identifier. Only ktCommentDirective changes the scan: it makes the next
// non-blank byte open a COMMENT block.
enum KeywordTag { ktKeyword = 1, ktCommentDirective = 2 };

// Names may hold "@", "$", "?" and "." as well (local labels, directives).
constexpr SynChars::Table AsmChars = SynChars::MakeTable("@$?._");

// Every byte up to and including the space counts as blank, so tabs and other control bytes join
// the space token. Bytes from 0x80 up, as in UTF-8 text, do not.
bool IsBlank(unsigned char c)
{
    return c <= 0x20;
}

} // namespace

TSynAsmSyn::TSynAsmSyn()
    : TSynCustomHighlighter(QStringLiteral("Asm"), QStringLiteral("x86 Assembly Files (*.asm)|*.asm"))
    , FKeywords(false)
{
    // Seven attributes, added in the same order as the Attribute enum: atComment first, atSymbol
    // last.
    AddAttribute(QStringLiteral("Comment"), clGreen, clNone, fsItalic);
    AddAttribute(QStringLiteral("Identifier"));
    AddAttribute(QStringLiteral("Number"), clPurple);
    AddAttribute(QStringLiteral("Reserved Word"), clNavy, clNone, fsBold);
    AddAttribute(QStringLiteral("Space"));
    AddAttribute(QStringLiteral("String"), clMaroon);
    AddAttribute(QStringLiteral("Symbol"));

    // Tagged apart from the directive list below, so that TokenizeLine can tell COMMENT from every
    // other reserved word.
    FKeywords.Add("comment", ktCommentDirective);
    // Instructions.
    FKeywords.Add({"aaa", "aad", "aam", "aas", "adc", "add", "and", "arpl", "bound", "bsf", "bsr", "bswap", "bt",
                   "btc", "btr", "bts", "call", "cbw", "cdq", "cdqe", "clc", "cld", "cli", "clts", "cmc", "cmova",
                   "cmovae", "cmovb", "cmovbe", "cmovc", "cmove", "cmovg", "cmovge", "cmovl", "cmovle", "cmovna",
                   "cmovnc", "cmovne", "cmovnz", "cmovz", "cmp", "cmps", "cmpsb", "cmpsd", "cmpsq", "cmpsw",
                   "cmpxchg", "cmpxchg8b", "cpuid", "cqo", "cwd", "cwde", "daa", "das", "dec", "div", "enter",
                   "hlt", "idiv", "imul", "in", "inc", "ins", "insb", "insd", "insw", "int", "int3", "into", "invd",
                   "invlpg", "iret", "iretd", "ja", "jae", "jb", "jbe", "jc", "jcxz", "je", "jecxz", "jg", "jge",
                   "jl", "jle", "jmp", "jna", "jnae", "jnb", "jnbe", "jnc", "jne", "jng", "jnge", "jnl", "jnle",
                   "jno", "jnp", "jns", "jnz", "jo", "jp", "jpe", "jpo", "js", "jz", "lahf", "lar", "lds", "lea",
                   "leave", "les", "lfence", "lfs", "lgdt", "lgs", "lidt", "lldt", "lmsw", "lock", "lods", "lodsb",
                   "lodsd", "lodsq", "lodsw", "loop", "loope", "loopne", "loopnz", "loopz", "lsl", "lss", "ltr",
                   "mfence", "mov", "movs", "movsb", "movsd", "movsq", "movsw", "movsx", "movsxd", "movzx", "mul",
                   "neg", "nop", "not", "or", "out", "outs", "outsb", "outsd", "outsw", "pause", "pop", "popa",
                   "popad", "popf", "popfd", "popfq", "push", "pusha", "pushad", "pushf", "pushfd", "pushfq", "rcl",
                   "rcr", "rdmsr", "rdpmc", "rdtsc", "rep", "repe", "repne", "repnz", "repz", "ret", "retf", "retn",
                   "rol", "ror", "rsm", "sahf", "sal", "sar", "sbb", "scas", "scasb", "scasd", "scasq", "scasw",
                   "seta", "setae", "setb", "setbe", "setc", "sete", "setg", "setge", "setl", "setle", "setna",
                   "setnc", "setne", "setnz", "seto", "setp", "sets", "setz", "sfence", "sgdt", "shl", "shld",
                   "shr", "shrd", "sidt", "sldt", "smsw", "stc", "std", "sti", "stos", "stosb", "stosd", "stosq",
                   "stosw", "str", "sub", "syscall", "sysenter", "sysexit", "sysret", "test", "ud2", "verr", "verw",
                   "wait", "wbinvd", "wrmsr", "xadd", "xchg", "xlat", "xlatb", "xor",
                   // x87 and SSE, the common ones.
                   "f2xm1", "fabs", "fadd", "faddp", "fchs", "fcom", "fcomp", "fcompp", "fdiv", "fdivp", "fdivr",
                   "fild", "fimul", "finit", "fist", "fistp", "fld", "fld1", "fldz", "fldpi", "fmul", "fmulp",
                   "fninit", "fsqrt", "fst", "fstp", "fsub", "fsubp", "fsubr", "fwait", "fxch", "addps", "addss",
                   "addsd", "andps", "cvtsi2sd", "cvttsd2si", "divsd", "divss", "movaps", "movapd", "movd",
                   "movdqa", "movdqu", "movq", "movss", "movups", "mulsd", "mulss", "paddd", "pxor", "subsd",
                   "subss", "xorps"});
    // Directives and operators.
    FKeywords.Add({".186", ".286", ".386", ".486", ".586", ".686", ".code", ".const", ".data", ".data?", ".model",
                   ".stack", ".mmx", ".xmm", "align", "assume", "byte", "comment", "db", "dd", "df", "dq", "dt",
                   "dup", "dw", "dword", "else", "end", "endif", "endm", "endp", "ends", "equ", "even", "extern",
                   "externdef", "far", "fword", "global", "group", "if", "ifdef", "ifndef", "include",
                   "includelib", "invoke", "label", "local", "macro", "near", "offset", "org", "proc", "proto",
                   "ptr", "public", "qword", "resb", "resd", "resq", "resw", "section", "segment", "short",
                   "sizeof", "struc", "struct", "tbyte", "times", "type", "union", "uses", "word", "bits",
                   "default", "rel", "abs", "flat", "stdcall", "pascal", "option", "casemap", "none"},
                  ktKeyword);
    // Registers.
    FKeywords.Add({"al", "ah", "ax", "eax", "rax", "bl", "bh", "bx", "ebx", "rbx", "cl", "ch", "cx", "ecx", "rcx",
                   "dl", "dh", "dx", "edx", "rdx", "si", "esi", "rsi", "sil", "di", "edi", "rdi", "dil", "bp", "ebp",
                   "rbp", "bpl", "sp", "esp", "rsp", "spl", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15",
                   "r8d", "r9d", "r10d", "r11d", "r12d", "r13d", "r14d", "r15d", "r8w", "r9w", "r10w", "r11w",
                   "r12w", "r13w", "r14w", "r15w", "r8b", "r9b", "r10b", "r11b", "r12b", "r13b", "r14b", "r15b",
                   "cs", "ds", "es", "fs", "gs", "ss", "ip", "eip", "rip", "cr0", "cr2", "cr3", "cr4", "dr0", "dr1",
                   "dr2", "dr3", "dr6", "dr7", "st", "st0", "st1", "st2", "st3", "st4", "st5", "st6", "st7", "mm0",
                   "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5",
                   "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15"});
}

TSynCustomHighlighter* TSynAsmSyn::Clone() const
{
    // The new highlighter already holds the whole keyword table from its constructor, and
    // Assign(*this) then brings it in line with this one. The caller owns the returned object.
    auto* copy = new TSynAsmSyn;
    copy->Assign(*this);
    return copy;
}

QString TSynAsmSyn::GetSampleSource() const
{
    // Shows each token kind at least once: directives, a label, a quoted string beside hex numbers
    // with the h suffix, registers, an '@' name and a trailing ';' comment.
    return QStringLiteral(
        "; x86 assembly sample\n"
        "        .model  small\n"
        "        .stack  100h\n"
        "        .data\n"
        "message db      'Hello, world!', 0Dh, 0Ah, '$'\n"
        "        .code\n"
        "main    proc\n"
        "        mov     ax, @data\n"
        "        mov     ds, ax\n"
        "        mov     dx, offset message   ; text to print\n"
        "        mov     ah, 09h\n"
        "        int     21h\n"
        "        mov     ax, 4C00h\n"
        "        int     21h\n"
        "main    endp\n"
        "        end     main\n");
}

TSynRangeState TSynAsmSyn::TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const
{
    TSynLineScanner scanner(line, tokens);
    // The low byte marks an open COMMENT block and bits 8-15 hold its delimiter. For example, a
    // state of 0x2A01 means the block ends at the next '*'.
    if ((state & 0xFF) == CommentBlock) {
        const char delimiter = static_cast<char>((state >> 8) & 0xFF);
        // When the delimiter is missing, Find yields a position at or past the line's end. The
        // whole line is then comment, and the state goes on unchanged to the next line.
        const std::size_t end = scanner.Find(delimiter);
        scanner.AdvanceTo(end + 1);
        scanner.Emit(atComment);
        if (end >= line.size())
            return state;
        // The rest of the line that ends a COMMENT block is comment as well.
        scanner.EmitToEnd(atComment);
        // The block is closed, so the next line starts in code.
        return 0;
    }

    // Set by the COMMENT keyword and kept only for this line. A COMMENT with nothing after it on
    // its line returns 0, so the next line is not treated as a block.
    bool expectCommentDelimiter = false;
    while (!scanner.AtEnd()) {
        const unsigned char c = scanner.Peek();
        if (IsBlank(c)) {
            scanner.AdvanceWhile(IsBlank);
            scanner.Emit(atSpace);
            continue;
        }
        if (expectCommentDelimiter) {
            // COMMENT <delimiter> text ... <delimiter>: the block may end on this line.
            scanner.Advance();
            // The search starts just past the opening delimiter. So 'comment ~ note ~ rest' closes
            // on this line and returns 0, while 'comment ~ note' returns 1 | ('~' << 8), which is
            // 0x7E01.
            const std::size_t end = scanner.Find(static_cast<char>(c));
            if (end >= line.size()) {
                scanner.EmitToEnd(atComment);
                return CommentBlock | (static_cast<TSynRangeState>(c) << 8);
            }
            // Text after the closing delimiter is shown as comment too, like the rest of a line
            // that ends a block.
            scanner.EmitToEnd(atComment);
            return 0;
        }
        // A ';' makes the rest of the line comment. EmitToEnd leaves the scanner at the end, so
        // the loop stops.
        if (c == ';') {
            scanner.EmitToEnd(atComment);
            continue;
        }
        // There are no escapes: the string ends at the next quote of the same kind.
        if (c == '\'' || c == '"') {
            scanner.Advance();
            scanner.AdvanceTo(scanner.Find(static_cast<char>(c)) + 1);
            scanner.Emit(atString);
            continue;
        }
        // A digit always starts a number, never a name. So '0FFh', '0x1F' and even '12abc' each
        // come out as one number token.
        if (SynChars::IsDigit(c)) {
            // Any radix: the suffix (h, b, o, q, d) or prefix (0x) is part of the number.
            scanner.AdvanceWhileClass(SynChars::Default, SynChars::IdentPart);
            scanner.Emit(atNumber);
            continue;
        }
        // Names are scanned with AsmChars before the lookup, so a word such as '@data' or '.data?'
        // is taken whole.
        if (SynChars::Is(AsmChars, c, SynChars::IdentStart)) {
            scanner.AdvanceWhileClass(AsmChars, SynChars::IdentPart);
            const std::string_view word = scanner.TokenText();
            const int tag = FKeywords.Find(word);
            // The word is still shown as a reserved word. The flag makes the next non-blank byte
            // on this line the block's delimiter.
            if (tag == ktCommentDirective)
                expectCommentDelimiter = true;
            scanner.Emit(tag != 0 ? atReservedWord : atIdentifier);
            continue;
        }
        scanner.Emit(atSymbol);
    }
    return 0;
}
