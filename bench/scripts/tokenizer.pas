unit Tokenizer;
function main: Integer;
var
  s: string;
  i, n, k, words, numbers, others, value, check, round: Integer;
begin
  s := 'count := count + 42; if (x1 > 7) then y := y * 3 - 100 else z := z2 div 5; ';
  s := s + s + s + s;
  check := 0;
  for round := 1 to 40 do begin
    words := 0;
    numbers := 0;
    others := 0;
    value := 0;
    n := Length(s);
    i := 1;
    while i <= n do begin
      k := Ord(s[i]);
      case k of
        97..122, 65..90, 95: begin
          while (i <= n) and (((Ord(s[i]) >= 97) and (Ord(s[i]) <= 122)) or
                ((Ord(s[i]) >= 48) and (Ord(s[i]) <= 57))) do i := i + 1;
          words := words + 1;
        end;
        48..57: begin
          value := 0;
          while (i <= n) and (Ord(s[i]) >= 48) and (Ord(s[i]) <= 57) do begin
            value := value * 10 + Ord(s[i]) - 48;
            i := i + 1;
          end;
          numbers := numbers + value;
        end;
        32, 9: i := i + 1;
      else
        begin
          others := others + 1;
          i := i + 1;
        end;
      end;
    end;
    check := (check * 7 + words * 1000 + numbers + others) mod 1000003;
  end;
  Result := check;
end;
end.
