# Scheduling family: the demo shows a week of appointments in a day view.
DEMOS += timeframedemo
