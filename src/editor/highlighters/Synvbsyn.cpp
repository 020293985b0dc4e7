/*
 * Sets up TSynBasicSyn for Visual Basic source by giving it a name, a .bas file filter and a word
 * list. Beyond the VBScript words, that list adds type names, the Def statements, file input and
 * output words and declaration words. Clone rebuilds through the constructor and then calls
 * Assign, and the sample text shows constructs that span lines.
 */
#include "Synvbsyn.h"

TSynVBSyn::TSynVBSyn()
    : TSynBasicSyn(QStringLiteral("VB"), QStringLiteral("Visual Basic Files (*.bas)|*.bas"),
                   {"AddressOf", "Alias", "And", "Any", "Append", "As", "Attribute", "Base", "Binary", "Boolean",
                    "ByRef", "Byte", "ByVal", "Call", "Case", "Close", "Compare", "Const", "Currency", "Date",
                    "Decimal", "Declare", "DefBool", "DefByte", "DefCur", "DefDate", "DefDbl", "DefDec", "DefInt",
                    "DefLng", "DefObj", "DefSng", "DefStr", "DefVar", "Dim", "Do", "Double", "Each", "Else", "ElseIf",
                    "Empty", "End", "Enum", "Eqv", "Erase", "Error", "Event", "Exit", "Explicit", "False", "For",
                    "Friend", "Function", "Get", "Global", "GoSub", "GoTo", "If", "Imp", "Implements", "In", "Input",
                    "Integer", "Is", "Let", "Lib", "Like", "Line", "Lock", "Long", "Loop", "LSet", "Me", "Mod", "New",
                    "Next", "Not", "Nothing", "Null", "Object", "On", "Open", "Option", "Optional", "Or", "Output",
                    "ParamArray", "Preserve", "Print", "Private", "Property", "Public", "Put", "RaiseEvent", "Random",
                    "Read", "ReDim", "Rem", "Resume", "Return", "RSet", "Seek", "Select", "Set", "Shared", "Single",
                    "Static", "Step", "Stop", "String", "Sub", "Then", "To", "True", "Type", "TypeOf", "Unlock",
                    "Until", "Variant", "Wend", "While", "With", "WithEvents", "Write", "Xor"})
{
}

TSynCustomHighlighter* TSynVBSyn::Clone() const
{
    // The word list comes from the constructor of the new instance; Assign is then given this one
    // to copy from.
    auto* copy = new TSynVBSyn;
    copy->Assign(*this);
    return copy;
}

QString TSynVBSyn::GetSampleSource() const
{
    // The sample exercises what a Basic highlighter meets: a comment continued onto the next line
    // by _, a continued parameter list, Rem, the suffixes in 0# and &HFF&, exponent notation
    // 1.5E+2, doubled quotes and a function name ending in $.
    return QStringLiteral(
        "Attribute VB_Name = \"Totals\"\n"
        "Option Explicit\n"
        "\n"
        "' Sums the prices of a list, _\n"
        "  skipping the empty ones\n"
        "Public Function SumPrices(Prices() As Double, _\n"
        "                          ByVal Limit As Long) As Double\n"
        "    Dim Index As Long, Total As Double\n"
        "    Rem Start with nothing\n"
        "    Total = 0#: Limit = Limit And &HFF&\n"
        "    For Index = LBound(Prices) To UBound(Prices)\n"
        "        If Prices(Index) > 1.5E+2 Then Total = Total + Prices(Index)\n"
        "    Next Index\n"
        "    MsgBox \"Total: \"\"\" & Format$(Total, \"0.00\") & \"\"\"\"\n"
        "    SumPrices = Total\n"
        "End Function\n");
}
