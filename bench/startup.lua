-- Start-up: an almost empty program.
print('ok')
