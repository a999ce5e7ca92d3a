unit CallMix;
type
  TItem = record
    W, V: Integer;
  end;
var
  A: array [0..63] of Integer;
  Items: array [0..63] of TItem;
function Sq(n: Integer): Integer;
begin
  Result := n * n mod 1009;
end;
function Mix(a, b: Integer): Integer;
begin
  Result := (a * 31 + b) mod 65521;
end;
function main: Integer;
var i, k, t: Integer;
begin
  for i := 0 to 63 do begin
    A[i] := i * 17 mod 64;
    Items[i].W := i mod 9 + 1;
    Items[i].V := i * 3 mod 50;
  end;
  t := 0;
  for i := 1 to 8000 do begin
    k := i and 63;
    t := (t + Sq(A[k]) + Items[k].W * Sq(i mod 50)) mod 1000003;
    A[k] := (Mix(A[k], Items[k].V) + A[(k + 1) and 63]) mod 64;
    Items[k].V := (Sq(Items[k].W + i) + t) mod 50;
  end;
  for i := 0 to 63 do t := Mix(t, A[i] + Items[i].V);
  Result := t;
end;
end.
