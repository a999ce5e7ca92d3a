unit UnitCalls;
const
  Limit = 20000;
  Modulus = 1000003;
var
  total, count, seed: Integer;
function Next(n: Integer): Integer;
begin
  seed := (seed * 1103 + n) mod 65521;
  Result := seed mod 100;
end;
procedure Tally(n: Integer);
begin
  count := count + n;
end;
function main: Integer;
var i, k: Integer;
begin
  total := 0;
  count := 0;
  seed := 7;
  for i := 1 to Limit do begin
    total := (total + Next(i) + seed) mod Modulus;
    if Next(total) > seed mod 100 then Tally(1);
    Tally(Next(count) + count mod 3);
    k := Length(IntToStr(total)) + count mod 7;
    total := total + k;
  end;
  Result := total + count;
end;
end.
