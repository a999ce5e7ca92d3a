unit OnClauses;
function main: Integer;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 6000 do begin
    try
      if i mod 4 = 0 then raise EConvertError.Create('conv');
      if i mod 4 = 1 then raise EAbort.Create('ab');
      s := s + 1;
    except
      on E: EAbort do s := s + Length(E.Message);
      on E: EConvertError do s := s + 3 * Length(E.Message);
    end;
    s := s mod 1000003;
  end;
  Result := s;
end;
end.
