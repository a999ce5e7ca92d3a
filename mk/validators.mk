# Validators and error indicator: the demo validates a form of .NET-style
# controls and renders it with its failed validators.
DEMOS += validatorsdemo
