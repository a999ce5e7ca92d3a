unit Closing;

type
  TClosingForm = class(TForm)
  end;

procedure FormClose(Sender: TObject; var Action: Integer);
begin
end;

end.
