unit Plain;

type
  TPlainForm = class(TForm)
    Label1: TLabel;
  end;

function main: Integer;
begin
  Result := 42;
end;

end.
