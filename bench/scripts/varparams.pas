unit VarParams;
procedure Swap(var a, b: Integer);
var t: Integer;
begin
  t := a;
  a := b;
  b := t;
end;
procedure Step(var x, acc: Integer; k: Integer);
begin
  x := (x * 17 + k) mod 10007;
  acc := acc + x;
end;
function main: Integer;
var i, x, y, acc: Integer;
begin
  x := 1;
  y := 2;
  acc := 0;
  for i := 1 to 30000 do begin
    Step(x, acc, i);
    if x > y then Swap(x, y);
    acc := acc mod 1000003;
  end;
  Result := acc + x + y;
end;
end.
