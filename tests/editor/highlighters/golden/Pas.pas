unit Sample;

{$IFDEF DEBUG} {$R+} {$ENDIF}
(*$WARNINGS OFF*)
interface

uses SysUtils, Classes;

type
  TCounter = class(TObject)
  private
    FCount: Integer; // the count
  public
    constructor Create;
    property Count: Integer read FCount;
  end;

implementation

{ A brace comment
  over two lines }
(* A paren comment
   over two lines *)
{$IFDEF WINDOWS
  multi-line directive}

constructor TCounter.Create;
var
  S: string;
  R: Double;
  I: Integer;
begin
  S := 'It''s ' + #13#10 + #$41 + 'done';
  R := 1.5E3 + 2.25;
  for I := 1 to 10 do
    Inc(FCount, $FF);
  if &begin then Exit;
  asm
    MOV EAX, [EBX+4]   // load
    { brace comment in asm }
    DB 'end of data'
  end;
end;

end.
