Attribute VB_Name = "Orders"
Option Explicit
Option Compare Text

#Const DEBUG_MODE = 1

' Sums the order lines, _
  skipping cancelled ones
Private Type OrderLine
    Name As String * 40
    Price As Currency
End Type

Public Declare Function GetTickCount Lib "kernel32" () As Long

Public Function SumOrders(Lines() As OrderLine, _
                          ByVal Limit As Long) As Double
    Dim Index As Long, Total As Double, Label$
    REM Start at zero
    Total = 0#: Limit = Limit And &HFF& Or &O17
    For Index = LBound(Lines) To UBound(Lines)
        If Lines(Index).Price > 1.5E+2 Then Rem a remark after Then
        Total = Total + Lines(Index).Price * 2.5D-1
    Next Index
#If DEBUG_MODE Then
    Debug.Print "Total: """ & Format$(Total, "0.00") & """", #1/31/2024#
#End If
    Label$ = "unterminated string
    [Select] = Mid$(Label$, 2): SumOrders = Total ' done
    Remark = 1
End Function
