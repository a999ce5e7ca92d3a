program MainBlock;
const
  Limit = 60000;
  Modulus = 1000003;
var
  i, sum, odds, squares: Integer;
begin
  sum := 0;
  odds := 0;
  squares := 0;
  for i := 1 to Limit do begin
    sum := sum + i;
    if i mod 2 = 1 then odds := odds + 1;
    squares := (squares + (i mod 1000) * (i mod 1000)) mod Modulus;
  end;
  sum := sum + odds + squares;
end.
