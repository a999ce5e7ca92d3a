unit Calls;
function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;
function main: Integer;
begin
  Result := Fib(20);
end;
end.
