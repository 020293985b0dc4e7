/*
 * Sets up TSynBasicSyn for VBScript by giving its constructor a name, a .vbs file filter and the
 * reserved words. Clone and the sample text complete the class. The sample exercises comments, hex
 * literals, doubled quotes and line continuation.
 */
#include "Synvbscriptsyn.h"

TSynVBScriptSyn::TSynVBScriptSyn()
    : TSynBasicSyn(QStringLiteral("VBScript"), QStringLiteral("VBScript Files (*.vbs)|*.vbs"),
                   {"And", "As", "ByRef", "ByVal", "Call", "Case", "Class", "Const", "Default", "Dim", "Do", "Each",
                    "Else", "ElseIf", "Empty", "End", "Eqv", "Erase", "Error", "Execute", "ExecuteGlobal", "Exit",
                    "Explicit", "False", "For", "Function", "Get", "GoTo", "If", "Imp", "In", "Is", "Let", "Loop",
                    "Me", "Mod", "New", "Next", "Not", "Nothing", "Null", "On", "Option", "Or", "Preserve",
                    "Private", "Property", "Public", "Randomize", "ReDim", "Rem", "Resume", "Select", "Set", "Step",
                    "Stop", "Sub", "Then", "To", "True", "Until", "Wend", "While", "With", "Xor"})
{
}

TSynCustomHighlighter* TSynVBScriptSyn::Clone() const
{
    // A new instance already has the word list from the constructor; Assign is then given this one
    // to copy from.
    auto* copy = new TSynVBScriptSyn;
    copy->Assign(*this);
    return copy;
}

QString TSynVBScriptSyn::GetSampleSource() const
{
    // The sample covers comments started with ', REM and Rem after a colon, a &H hex literal, a
    // doubled quote inside a string and a line continued with _.
    return QStringLiteral(
        "' Lists the files of a folder\n"
        "Option Explicit\n"
        "Dim fso, folder, file, count\n"
        "Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"
        "Set folder = fso.GetFolder(\"C:\\Temp\")\n"
        "count = 0\n"
        "For Each file In folder.Files\n"
        "    If file.Size > &H400 Then\n"
        "        WScript.Echo file.Name & \" is \"\"big\"\"\" & _\n"
        "            \" (\" & Round(file.Size / 1024, 1) & \" KB)\"\n"
        "        count = count + 1\n"
        "    End If\n"
        "Next\n"
        "REM The total\n"
        "WScript.Echo count & \" files\" : Rem done\n");
}
