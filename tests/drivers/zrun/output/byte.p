{$align off}{$showopts}
begin
end.
