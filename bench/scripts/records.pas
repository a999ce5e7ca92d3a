unit Records;
type
  TParticle = record
    x, y, vx, vy: Integer;
  end;
var
  ps: array [0..199] of TParticle;
function main: Integer;
var i, step, check: Integer;
begin
  for i := 0 to 199 do begin
    ps[i].x := i;
    ps[i].y := i * 3 mod 101;
    ps[i].vx := i mod 7 - 3;
    ps[i].vy := i mod 5 - 2;
  end;
  for step := 1 to 200 do
    for i := 0 to 199 do begin
      ps[i].x := ps[i].x + ps[i].vx;
      ps[i].y := ps[i].y + ps[i].vy;
      if (ps[i].x < 0) or (ps[i].x > 1000) then ps[i].vx := -ps[i].vx;
      if (ps[i].y < 0) or (ps[i].y > 1000) then ps[i].vy := -ps[i].vy;
    end;
  check := 0;
  for i := 0 to 199 do
    check := (check * 31 + (ps[i].x + 10) * 7 + ps[i].y + 10) mod 1000003;
  Result := check;
end;
end.
