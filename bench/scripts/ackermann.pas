unit Ackermann;
function Ack(m, n: Integer): Integer;
begin
  if m = 0 then Result := n + 1
  else if n = 0 then Result := Ack(m - 1, 1)
  else Result := Ack(m - 1, Ack(m, n - 1));
end;
function main: Integer;
begin
  Result := Ack(2, 40) + Ack(3, 3);
end;
end.
