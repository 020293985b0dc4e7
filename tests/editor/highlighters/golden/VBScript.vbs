' Lists the large files of a folder
Option Explicit
Dim fso, folder, file, count, limit
Set fso = CreateObject("Scripting.FileSystemObject")
Set folder = fso.GetFolder("C:\Temp")
count = 0 : limit = &H400
REM Walk the files _
    (this line is still a comment)
For Each file In folder.Files
    If file.Size > limit Then
        WScript.Echo file.Name & " is ""big"" (" & _
            Round(file.Size / 1024, 1) & " KB)"
        count = count + 1
    ElseIf file.Size = 0 Then rem empty file
        WScript.Echo "empty: " & file.Path
    End If
Next

Class Counter
    Private m_total
    Public Default Property Get Total()
        Total = m_total
    End Property
End Class

WScript.Echo count & " files", 1.5e3 : Rem done
