object MainForm: TMainForm
  Left = 192
  Top = -8
  Caption = 'Lectorn'#39's main form'
  Font.Height = -11
  Font.Style = [fsBold, fsItalic]
  Scaled = False
  PixelsPerInch = 96
  OnCreate = FormCreate
  // a comment line
  (* a comment
     over two lines *)
  inherited Panel1: TPanel
    Width = 1.5E2
    Color = $00C0C0C0
    Hint = 'A long hint that ' +
      'continues here'
    Items = <
      item
        Caption = 'First'
      end>
  end
  inline Frame1: TFrame1
    Lines.Strings = (
      'one'
      'two')
  end
  object Image1: TImage
    Picture.Data = {
      0A544A504547496D616765
      FFD8FFE000104A46494600}
  end
end
