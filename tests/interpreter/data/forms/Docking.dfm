object DockingForm: TDockingForm
  OnDockDrop = FormDockDrop
end
