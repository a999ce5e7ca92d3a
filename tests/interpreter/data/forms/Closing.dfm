object ClosingForm: TClosingForm
  OnClose = FormClose
end
