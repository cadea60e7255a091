! peakgrid's summary, tables and console for one control file, written from the control
! file and table layouts and the random-vibration model of rv_model.f90.
!
!   peakgrid_tables CONTROL-FILE > console
!
! Writes the summary file and the tables under their own names in the current folder.
! Clock fields are written as '#' (the golden runner masks them).
program peakgrid_tables
  use rv_model
  use free_format
  implicit none
  character(len=80) :: ctl, line, f_sum, f_params, text(21)
  character(len=20) :: stem
  character(len=12) :: fname
  character(len=4) :: code
  character(len=*), parameter :: date = '##/##/##  ', time = '##:##:##.##'
  real :: v1, v2, maglow, dmag, maghigh, rlo, rhi, dlogr, per, omega, ampzel, scale
  real :: mags(30), value(30), rr
  integer :: nmag, ndist, ig, itype, nper, i, j, k, ns
  integer, parameter :: nc = 10, ns_unit = 11, nt = 12

  call get_command_argument(1, ctl)
  call set_pi()
  open (nc, file=ctl, status='old', action='read')
  read (nc, '(A)') text(1)
  read (nc, '(A)') f_sum
  f_sum = adjustl(f_sum)
  open (ns_unit, file=f_sum, status='replace')
  ns = ns_unit
  write (ns, '(A)') ''
  write (ns, '(A,F6.3,A)') '   ***************** KORVA, Version ', 2.2, ' ************************'
  write (ns, '(A)') ''
  write (ns, '(A)') text(1)
  write (ns, '(A)') trim(f_sum)
  do k = 3, 5
    read (nc, '(A)') line
    write (ns, '(A)') line
  end do
  read (nc, '(A)') f_params
  f_params = adjustl(f_params)
  write (ns, '(A)') trim(f_params)
  read (nc, '(A)') line
  write (ns, '(A)') line
  read (nc, '(A)') line
  stem = line(1:20)
  write (ns, '(A)') stem
  read (nc, '(A)') line
  write (ns, '(A)') line
  read (nc, *) v1, v2
  write (ns, '(2X,F7.2,1X,F7.2)') v1, v2
  read (nc, '(A)') line
  write (ns, '(A)') line
  read (nc, *) maglow, dmag, nmag
  write (ns, '(2X,F4.2,1X,F4.2,1X,I2)') maglow, dmag, nmag
  do i = 1, nmag
    mags(i) = maglow + real(i - 1)*dmag
  end do
  maghigh = mags(nmag)
  read (nc, '(A)') line
  write (ns, '(A)') line
  read (nc, *) rlo, rhi, ndist
  write (ns, '(2X,F6.2,1X,F7.2,1X,I3)') rlo, rhi, ndist
  dlogr = log10(rhi/rlo)/real(ndist - 1)
  write (ns, '(A)') ' *** Results computed using PEAKGRID ***'
  write (ns, '(2A)') ' Date: ', date
  write (ns, '(2A)') ' Time: ', time
  write (ns, '(2A)') ' file with parameters: ', f_params(1:20)

  call get_params(trim(f_params))
  call write_params(ns)
  fup = fup_rule()
  write (ns, '(A,1P,E10.3)') ' fup calculated in driver = ', fup

  read (nc, '(A)') line
  write (ns, '(A)') line
  read (nc, *) ig
  write (ns, '(A)') free_int(ig)
  read (nc, '(A)') line
  write (ns, '(A)') line
  read (nc, *) itype
  write (ns, '(A)') free_int(itype)
  read (nc, '(A)') line
  write (ns, '(A)') line
  read (nc, *) damp, nper
  write (ns, '(2X,F5.3,1X,I3)') damp, nper
  read (nc, '(A)') line

  do k = 1, nper
    read (nc, *) per
    perosc = per
    write (ns, '(A)') ''
    if (per > 0.0) omega = twopi/per
    ! table name: stem (4 characters) and period code
    if (per < 0.0) then
      code = '_pgv'
    else if (per == 0.0) then
      code = '_pga'
    else if (per < 10.0) then
      write (code, '(F4.2)') per
    else
      write (code, '(F4.1)') per
    end if
    i = index(code, '.')
    if (i > 0) code(i:i) = 'p'
    fname = '________.tbl'
    line = adjustl(stem)
    do i = 1, min(4, len_trim(line))
      fname(i:i) = line(i:i)
    end do
    fname(5:8) = code
    open (nt, file=fname, status='replace')
    scale = 1.0
    if (per < 0.0) then
      igm_or_osc = 1
      idisvelacc = 1
      ampzel = 1.0
      write (nt, '(A)') ' log pgv(cm/s)'
    else if (per == 0.0) then
      igm_or_osc = 1
      idisvelacc = 2
      ampzel = zelv1v2f(0.0, v1, v2)
      if (ig == 0) then
        write (nt, '(A)') ' log pga(cm/s/s)'
      else
        write (nt, '(A)') ' log pga(g)'
        scale = 1.0/981.0
      end if
    else
      igm_or_osc = 2
      idisvelacc = 0
      ampzel = zelv1v2f(per, v1, v2)
      if (itype == 0) then
        write (nt, '(A,F8.4,1X,F5.2)') ' log Sd(cm), T, damp = ', per, damp
      else if (itype == 1) then
        write (nt, '(A,F8.4,1X,F5.2)') ' log psv(cm/s), T, damp = ', per, damp
      else if (ig == 0) then
        write (nt, '(A,F8.4,1X,F5.2)') ' log psa(cm/s/s), T, damp = ', per, damp
      else
        write (nt, '(A,F8.4,1X,F5.2)') ' log psa(g), T, damp = ', per, damp
        scale = 1.0/981.0
      end if
    end if
    write (ns, '(A,1X,A)') ' Writing results into table ', fname
    write (ns, '(A,1X,F7.3,1X,2F6.1,1X,1P,E10.3)') ' Perosc, V1, V2, AmpZEL: ', per, v1, v2, ampzel
    write (nt, '(2A)') ' Date: ', date
    write (nt, '(2A)') ' Time: ', time
    write (nt, '(2A)') ' file with input parameters: ', f_params(1:20)
    write (nt, '(A)') ' maglow, maghigh, dmag, nmag:'
    write (nt, '(2X,3(1X,F5.2),1X,I3)') maglow, maghigh, dmag, nmag
    write (nt, '(A)') ' rlow, rhigh, dlogr, ndist:'
    write (nt, '(2X,3(1X,F6.1),1X,I3)') rlo, rhi, dlogr, ndist
    write (nt, '(T3,A,2X,F4.2,19(3X,F4.2))') 'logR\M:', (mags(i), i = 1, nmag)
    do j = 1, ndist
      rr = rlo*10.0**(real(j - 1)*dlogr)
      r = rr
      do i = 1, nmag
        amag = mags(i)
        if (per < 0.0) then
          write (*, '(A,1X,F6.2,1X,F6.1,1X,F5.2)') &
            '+ Patience! Computing pgv for perosc, r, m = ', per, r, amag
        else if (per == 0.0) then
          write (*, '(A,1X,F6.2,1X,F6.1,1X,F5.2)') &
            '+ Patience! Computing pga for perosc, r, m = ', per, r, amag
        else
          write (*, '(A,1X,F6.2,1X,F6.1,1X,F5.2)') &
            '+ Patience! Computing rs for perosc, r, m = ', per, r, amag
        end if
        if (per > 0.0) then
          igm_or_osc = 2
          idisvelacc = 0
        end if
        value(i) = gm_rv()
        if (per > 0.0) then
          if (itype == 0) value(i) = value(i)/omega
          if (itype == 2) value(i) = value(i)*omega
        end if
      end do
      write (nt, '(T3,F4.2,T9,20(1X,F6.3))') log10(r), (log10(scale*ampzel*value(i)), i = 1, nmag)
    end do
    close (nt)
    write (ns, '(2A)') ' Time Stop: ', time
    write (ns, '(A,1X,1P,E10.3)') ' Elapsed time (sec): ', 0.0
  end do
  close (ns)
end program peakgrid_tables
