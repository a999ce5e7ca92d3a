unit Broken;

type
  TBrokenForm = class(TForm)
    procedure FormCreate(Sender: TObject);
  end;

procedure TBrokenForm.FormCreate(Sender: TObject);
begin
  NoSuchRoutine;
end;

end.
