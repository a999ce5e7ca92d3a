unit Hash64;
var
  Data: array [0..255] of Integer;
function main: Integer;
var
  h: Int64;
  i, round: Integer;
begin
  for i := 0 to 255 do Data[i] := (i * 7919 + 13) mod 65521;
  h := 1469598103;
  for round := 1 to 60 do
    for i := 0 to 255 do begin
      h := h xor Data[i];
      h := (h * 31 + (h shr 7)) and 1099511627775;
      h := h xor ((h shl 5) and 1099511627775);
    end;
  Result := h mod 1000003;
end;
end.
