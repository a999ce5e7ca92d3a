unit Helper;

function Twice(N: Integer): Integer;
begin
  Result := N * 2;
end;

end.
