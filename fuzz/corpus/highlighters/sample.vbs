' VBScript sample
Option Explicit
Dim fso, f, s
Set fso = CreateObject("Scripting.FileSystemObject")
s = "He said ""hi""" & vbCrLf
REM remark line
If Len(s) > &H10 Then
    WScript.Echo s : s = Empty
End If
Function Twice(x) : Twice = x * 2 : End Function
