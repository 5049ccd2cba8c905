{$showopts}
begin
end.
