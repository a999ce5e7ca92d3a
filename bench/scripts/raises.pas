unit Raises;
procedure Check(i: Integer);
begin
  if i mod 3 = 0 then raise Exception.Create('third');
end;
function main: Integer;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 6000 do begin
    try
      Check(i);
      s := s + 1;
    except
      on E: Exception do s := s + Length(E.Message);
    end;
    s := s mod 1000003;
  end;
  Result := s;
end;
end.
