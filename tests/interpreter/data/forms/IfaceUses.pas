unit IfaceUses;

interface

uses NoSuchUnit;

implementation

uses Helper, 'Extra.txt';

function main: Integer;
begin
  Result := Twice(Three);
end;

end.
