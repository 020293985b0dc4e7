Attribute VB_Name = "Module1"
Option Explicit
' Classic VB
Private Declare Function GetTickCount Lib "kernel32" () As Long
Public Sub Main()
    Dim i As Integer, s As String
    s = "quote "" inside"
    For i = 1 To 10 Step 2
        Debug.Print i; Hex$(&HFF), #1/1/2000#
    Next i
    Rem old remark
End Sub
