unit TryLoop;
function main: Integer;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 20000 do begin
    try
      if i mod 10 = 0 then raise Exception.Create('tenth');
      s := s + 1;
    except
      s := s + 3;
    end;
    try
      s := s + i mod 5;
    finally
      s := s mod 1000003;
    end;
  end;
  Result := s;
end;
end.
