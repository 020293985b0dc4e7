unit Sample;
{$mode delphi}
interface
uses SysUtils, Classes;
type
  TPoint = record X, Y: Integer; end;
(* old style comment *)
function Twice(const S: string): string; // doubles
implementation
function Twice(const S: string): string;
begin
  Result := S + S + #13#10 + 'it''s' + #$41;
  asm mov eax, 1 end;
  if $FF > 1.5e3 then Exit;
end;
end.
