object Form1: TForm1
  Left = 192
  Top = 107
  Caption = 'Main ''window'''
  Font.Name = 'MS Sans Serif'
  Items.Strings = (
    'one'
    'two')
  Data = {
    0A00000000FF}
  object Button1: TButton
    Caption = #1055#1088'ok'
    OnClick = Button1Click
  end
end
