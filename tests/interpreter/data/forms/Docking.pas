unit Docking;

type
  TDockingForm = class(TForm)
  end;

procedure FormDockDrop(Sender: TObject; Source: TObject; X, Y: Integer);
begin
end;

end.
