unit Shapes;

interface

uses U1;

type
  TShape = class
  private
    FSide: Integer;
  public
    constructor Create(ASide: Integer);
    function Area: Integer; virtual;
    property Side: Integer read FSide write FSide;
  end;

const
  Sides: array[1..3] of string = ('one', 'two', 'three');

var
  Count: Integer = 0;

function Describe(S: TShape): string;

implementation

constructor TShape.Create(ASide: Integer);
begin
  FSide := ASide;
  Inc(Count);
end;

function TShape.Area: Integer;
begin
  Result := FSide * FSide;
end;

function Describe(S: TShape): string;
var
  I: Integer;
begin
  Result := '';
  for I := Low(Sides) to High(Sides) do
    Result := Result + Sides[I] + ',';
  Result := Result + IntToStr(S.Area) + #13#10 + Format('%d', [Twice(Count)]);
  if not (S is TShape) or (S = nil) then raise Exception.Create('no shape');
  with S do Side := -Side shl 1;
end;

end.
//unit
unit U1;
interface
function Twice(X: Integer): Integer;
implementation
function Twice(X: Integer): Integer; begin Result := X + X; end;
end.
